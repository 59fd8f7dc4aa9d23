// Cancellable
