// The link checks' program (cmake/Layers.cmake): it only has to link.
int main() { return 0; }
