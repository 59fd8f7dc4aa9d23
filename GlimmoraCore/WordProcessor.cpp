// WordProcessor
