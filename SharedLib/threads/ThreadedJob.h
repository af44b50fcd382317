#pragma once
// A small piece of work for the shared worker thread: publish it asynchronously in a
// CMessage<CThreadedJob> (PublishThreadedJob) and keep no reference to it. The worker calls Run
// once on its thread and then drops it, which destroys the job.

class CThreadedJob {
 public:
  virtual ~CThreadedJob() = default;
  virtual void Run() const = 0;
};

// Wraps a newly made job in a message, which takes ownership of it, and publishes it.
void PublishThreadedJob(CThreadedJob* job);
