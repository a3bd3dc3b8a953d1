// pdf-viewer: fills in the launch description and hands over to the launcher.

#include "app/launch_hooks.h"
#include "platform/ui/launch.h"

int main(int argc, char** argv) {
    kesa_ui::launch::run_or_exit(pdf_viewer::app::launch_description(), argc, argv);
}
