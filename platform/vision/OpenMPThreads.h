#pragma once

namespace glimmora::vision {

// Tesseract parallelises parts of one recognition with OpenMP. Glimmora already runs one
// recognition per worker thread, so letting each of them fan out oversubscribes the cores
// many times over. Limits OpenMP on the calling thread to that thread alone; call it on
// every thread before its first recognition. Harmless when OpenMP is not loaded.
void limitOpenMPToCallingThread();

}  // namespace glimmora::vision
