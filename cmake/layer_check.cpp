// Linked with one layer's whole archive and the layers below it: a call into
// a higher layer is left unresolved and fails the link.
int main() { return 0; }
