// The kovu program.
#include "app/startup.h"

int main(int argc, char** argv) { return kovu::kovu_main(argc, argv); }
