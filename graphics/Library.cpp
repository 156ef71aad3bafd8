// graphics library
