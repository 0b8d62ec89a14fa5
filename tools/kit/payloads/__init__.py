"""Payload writers, one module per payload family. Each returns the payload
bytes (and, for convenience, whole `Record`s) for the tags it owns."""
