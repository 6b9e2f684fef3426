// Linked with one layer's library whole and the layers below it: it links only when the layer
// calls nothing above it. Running it is the proof that the program was made.
int main() { return 0; }
