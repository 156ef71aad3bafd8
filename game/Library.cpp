// game library
