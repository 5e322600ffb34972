// tavrel: the desktop application.
#include "app/application_main.h"

int main(int argc, char** argv) {
    return RunTavrel(argc, argv);
}
