// ImageWordsCache
