// scenario library
