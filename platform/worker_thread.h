// The thread of the platform's own behind one worker (worker_threads_posix.cpp,
// worker_threads_win32.cpp, worker_threads_none.cpp). The calls of
// worker_threads.h stand in for a missing worker before they come here.
#pragma once

struct TWorker;

void HandToWorkerThread(TWorker& worker, void (*job)(void*), void* argument);
void WaitForWorkerThread(TWorker& worker);
// Ends the thread once its job has ended, and frees the worker.
void StopWorkerThread(TWorker& worker);
