// A later start of the application in tests: forwards its command line to the running
// instance. Exit 0 when forwarded, 1 when it became the primary instance, 2 on failure.

#include "platform/desktop/SingleInstance.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    marbletray::SingleInstance instance;
    switch (instance.start(arguments)) {
    case marbletray::SingleInstance::Role::Forwarded:
        return 0;
    case marbletray::SingleInstance::Role::Primary:
        return 1;
    case marbletray::SingleInstance::Role::Failed:
        break;
    }
    return 2;
}
