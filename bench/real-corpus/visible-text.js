// Records the words a person sees in the first screenful of the page, line by line, in the
// root element's data-visible-text attribute (read back from the dumped DOM).
(function () {
  function visible(element) {
    for (let e = element; e && e.nodeType === 1; e = e.parentElement) {
      const style = getComputedStyle(e);
      if (style.display === 'none' || style.visibility === 'hidden' || parseFloat(style.opacity) === 0) return false;
    }
    return true;
  }
  function record() {
    // A headless browser dumping the page lays it out in a shorter window than the one it
    // takes screenshots of; the screenshot's height comes in the address (#height=N).
    const given = /height=(\d+)/.exec(location.hash);
    const width = window.innerWidth, height = given ? parseInt(given[1], 10) : window.innerHeight;
    const words = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const parent = node.parentElement;
      if (!parent || ['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE'].includes(parent.tagName) || !visible(parent)) continue;
      const text = node.nodeValue;
      const pattern = /\S+/g;
      for (let match = pattern.exec(text); match; match = pattern.exec(text)) {
        range.setStart(node, match.index);
        range.setEnd(node, match.index + match[0].length);
        const r = range.getBoundingClientRect();
        if (r.width < 1 || r.height < 1) continue;
        // Words cut by the window's edge are not readable whole.
        if (r.top < 0 || r.left < 0 || r.bottom > height || r.right > width) continue;
        words.push({ top: Math.round(r.top + r.height / 2), left: r.left, text: match[0] });
      }
    }
    words.sort((a, b) => (Math.abs(a.top - b.top) > 3 ? a.top - b.top : a.left - b.left));
    const lines = [];
    let current = null;
    for (const w of words) {
      if (!current || Math.abs(w.top - current.top) > 3) {
        current = { top: w.top, words: [] };
        lines.push(current);
      }
      current.words.push(w.text);
    }
    document.documentElement.setAttribute('data-visible-text', lines.map(l => l.words.join(' ')).join('\n'));
  }
  window.addEventListener('load', record);
})();
