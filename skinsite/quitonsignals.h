// SIGTERM, SIGINT and SIGHUP end the application's event loops instead of the process, so that
// destructors run: the bundled site stops and its temporary folder with the user's pictures goes.
#pragma once

class QCoreApplication;

namespace quelvo::skinsite {

// Call once the application object exists. The handler only writes a byte to a pipe (async-signal
// safe); the event loop reads it and calls QCoreApplication::exit(0). False when the pipe or a
// handler cannot be set up.
bool quitOnTerminationSignals(QCoreApplication& application);

}  // namespace quelvo::skinsite
