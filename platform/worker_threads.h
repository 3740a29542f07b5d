// Work on other threads. A worker is a thread that runs one job at a time: the
// job is handed over, and later waited for. Where no thread can be had, on a
// platform without threads (worker_threads_none.cpp) or when the system
// refuses one, there is no worker and each job runs at once on the caller's
// thread. Each platform implements the workers in one file
// (worker_threads_posix.cpp, worker_threads_win32.cpp).
#pragma once

namespace sondrel::platform {

struct TWorker;

// Null when no thread can be had.
TWorker* StartWorker();
// Hands the job to the worker; with no worker, runs it here before returning.
// At most one job per worker at a time.
void HandToWorker(TWorker* worker, void (*job)(void*), void* argument);
// Returns once the job handed over last has ended; at once with no worker.
void WaitForWorker(TWorker* worker);
// Ends the thread once its job has ended; takes null too.
void StopWorker(TWorker* worker);

// The processors this process may use; at least 1.
int ProcessorCount();

// Runs work(context, worker) on count threads, worker = 0 .. count - 1, the
// caller's thread being worker 0, and returns when all have ended. Fewer run
// when fewer threads can be had: the work shares its jobs among those that do.
void RunWorkers(int count, void (*work)(void* context, int worker), void* context);

}  // namespace sondrel::platform
