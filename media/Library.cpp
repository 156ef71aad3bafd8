// media library
