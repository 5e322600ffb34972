// tavrel: the desktop application.
#include "app/application_main.h"
#include "platform/standard_descriptors.h"

int main(int argc, char** argv) {
    // Before anything is opened: a closed standard descriptor would otherwise be handed to
    // the first file opened, and Qt's messages would land in it.
    tavrel::platform::ReserveStandardDescriptors();
    return RunTavrel(argc, argv);
}
