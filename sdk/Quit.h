// ZORVEXQuit, and the library's step at exit: once the program
// is ending no thread of the library may go on writing into a record's
// buffers or a caller's. The quit flag ends the workers and the hot-plug
// thread; every camera still open is closed, which stops its live video,
// its exposure and its readers; a stream or exposure thread that outlived
// its camera's stop is waited for again. Every wait has a deadline.
#pragma once

// On a library thread (inside a callback) it only sets the quit flag: the
// rest would wait for the calling thread itself.
void QuitLibrary();

// The exit step, whichever thread calls exit (a library thread inside a
// callback too): what QuitLibrary does, but on a library thread, where a
// close is refused, it ends each camera's reads, exposure and stream
// threads without closing it and waits for the other library threads. Then
// it refuses every later use of a record and waits for the calls under way
// on other threads, so that none touches what the static destructors free.
void ExitLibrary();
