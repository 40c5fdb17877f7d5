// The kovu program.
#include "core/startup.h"

int main(int argc, char** argv) { return kovu::kovu_main(argc, argv); }
