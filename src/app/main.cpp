/*
 * Builds the application and returns its event loop's result as exit code.
 */
#include "QuillmarkApp.h"

int main(int argc, char* argv[])
{
    QuillmarkApp app(argc, argv);
    return app.exec();
}
