// The start-up both commands run before they look at any argument.
#ifndef CLI_STARTUP_H
#define CLI_STARTUP_H

// Settings (the installation folder, the settings file made when missing),
// the plugin registry of the installation's and the user's plugin folders,
// then the rootstrap, toolchain and target catalogues, in this order: a
// target is kept only when its rootstrap and toolchain are already known
// (through initialize_catalogues: one read of each descriptor, or the
// catalogue cache).
void start_up_commands(void);

#endif
