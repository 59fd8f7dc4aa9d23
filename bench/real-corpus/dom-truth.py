#!/usr/bin/env python3
"""Prints the visible text a page recorded in its root element (see visible-text.js)."""
import html.parser
import sys


class RootAttribute(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.text = None

    def handle_starttag(self, tag, attrs):
        if tag == 'html' and self.text is None:
            self.text = dict(attrs).get('data-visible-text', '')


parser = RootAttribute()
parser.feed(sys.stdin.read())
if parser.text is None:
    sys.exit('dom-truth: no recorded text in the page')
sys.stdout.write(parser.text + '\n')
