// ImageFileOCR
