/*
 * Passes the command line to the engine's app loop and returns its result as the exit code.
 */
#include "engine/platform/app.h"

int main(int argc, char** argv) { return engine::run_app(argc, argv, true); }
