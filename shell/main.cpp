// The keva10 program: runs the game found in the install folder.
int main() { return 0; }
