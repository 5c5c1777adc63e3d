// ZORVEXQuit, and the library's step at exit: once the program
// is ending no thread of the library may go on writing into a record's
// buffers or a caller's. The quit flag ends the workers and the hot-plug
// thread; every camera still open is closed, which stops its live video,
// its exposure and its readers; a stream or exposure thread that outlived
// its camera's stop is waited for again. Every wait has a deadline.
#pragma once

// On a library thread (inside a callback) it only sets the quit flag: the
// rest would wait for the calling thread itself, and runs at exit.
void QuitLibrary();
