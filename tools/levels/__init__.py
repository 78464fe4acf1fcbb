"""The three levels' scene generators: one module per level, a shared world and shared builders."""
