// Gives the object libraries a source before any other file is collected.
