// The gm_job_ functions that read, stop, wait for and free a job of any kind.
#include <chrono>
#include <optional>

#include "grelmcore/grelmcore_tools.h"
#include "grelmcore/jobs/job.h"

namespace {

const grelm::jobs::Report* report_of(const GmJob* job) {
  return job != nullptr ? job->ended_report() : nullptr;
}

}  // namespace

void gm_job_progress(const GmJob* job, GmJobProgress* progress) {
  if (job == nullptr || progress == nullptr) return;
  *progress = job->progress_now();
}

void gm_job_stop(GmJob* job) {
  if (job != nullptr) job->request_stop();
}

int32_t gm_job_wait(GmJob* job, uint32_t timeout_ms) {
  if (job == nullptr) return 0;
  std::optional<std::chrono::milliseconds> timeout;
  if (timeout_ms != GM_JOB_WAIT_FOREVER) timeout = std::chrono::milliseconds(timeout_ms);
  return job->wait(timeout) ? 1 : 0;
}

int32_t gm_job_outcome(const GmJob* job) {
  const grelm::jobs::Report* report = report_of(job);
  return static_cast<int32_t>(report != nullptr ? report->outcome : grelm::jobs::Outcome::Running);
}

const char* gm_job_cause(const GmJob* job) {
  const grelm::jobs::Report* report = report_of(job);
  return report != nullptr ? report->cause.c_str() : "";
}

int32_t gm_job_detail(const GmJob* job) {
  const grelm::jobs::Report* report = report_of(job);
  return report != nullptr ? report->detail : 0;
}

uint32_t gm_job_written_count(const GmJob* job) {
  const grelm::jobs::Report* report = report_of(job);
  return report != nullptr ? static_cast<uint32_t>(report->written.size()) : 0;
}

const char* gm_job_written(const GmJob* job, uint32_t k) {
  const grelm::jobs::Report* report = report_of(job);
  if (report == nullptr || k >= report->written.size()) return nullptr;
  return report->written[k].c_str();
}

uint32_t gm_job_removed_count(const GmJob* job) {
  const grelm::jobs::Report* report = report_of(job);
  return report != nullptr ? static_cast<uint32_t>(report->removed.size()) : 0;
}

const char* gm_job_removed(const GmJob* job, uint32_t k) {
  const grelm::jobs::Report* report = report_of(job);
  if (report == nullptr || k >= report->removed.size()) return nullptr;
  return report->removed[k].c_str();
}

uint32_t gm_job_joliet_name_count(const GmJob* job) {
  const grelm::jobs::Report* report = report_of(job);
  return report != nullptr ? static_cast<uint32_t>(report->joliet_names.size()) : 0;
}

const char* gm_job_joliet_name(const GmJob* job, uint32_t k, const char** whole_path) {
  const grelm::jobs::Report* report = report_of(job);
  if (report == nullptr || k >= report->joliet_names.size()) return nullptr;
  if (whole_path != nullptr) *whole_path = report->joliet_names[k].whole_path.c_str();
  return report->joliet_names[k].joliet_name.c_str();
}

void gm_job_cue_disc(const GmJob* job, GmCueDisc* disc) {
  if (disc == nullptr) return;
  const grelm::jobs::Report* report = report_of(job);
  *disc = report != nullptr ? report->cue_disc : GmCueDisc{};
}

void gm_job_insert_report(const GmJob* job, GmInsertReport* insert) {
  if (insert == nullptr) return;
  const grelm::jobs::Report* report = report_of(job);
  *insert = report != nullptr ? report->insert : GmInsertReport{};
}

void gm_job_free(GmJob* job) { delete job; }
