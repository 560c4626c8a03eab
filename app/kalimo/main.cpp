// Kalimo: one executable, several roles chosen by the command line.
int main() { return 0; }
