// Carries the precompiled headers that every library and test executable reuses.
