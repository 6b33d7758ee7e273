// Placeholder translation unit; the module entry replaces it.
