#pragma once
// Which photographs of a batch may be resized at the same time.
//
// Resizing in parallel must give exactly what resizing one after another gives. Two photographs
// whose jobs touch a common file cannot overlap: beach.jpg and beach.jpeg in one folder both write
// beach_kzm.jpg, and the later line's copy must win; a photograph listed after (or before) the
// one whose copy it is must be read after (or before) that copy is written. Such jobs are put in
// one chain that runs in input order; different chains share no file and may run in any order.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kzm {

// Groups the jobs (indices into paths, which are absolute) into chains: within a chain the indices
// ascend, and every two jobs that read or write a common file are in the same chain. Chains are
// ordered by their first index. Files are told apart as FileKeyOf does, so links and "a/../b"
// spellings are seen through.
std::vector<std::vector<size_t>> PlanChains(const std::vector<std::string>& paths);

// The same rule where photographs are read on several threads but every copy is saved on one
// thread in input order (the window): there two jobs that write one copy, or a job that reads a
// file a later job writes, are kept in order by the saving alone. Only a job that reads the copy
// an earlier job writes must wait, until that copy is saved. For each job, the last earlier job
// whose copy is the file it reads (saving in order, the earlier writers of that file are saved
// before it), or nothing. Files are told apart as in PlanChains.
std::vector<std::optional<size_t>> PlanCopiesToAwait(const std::vector<std::string>& paths);

}  // namespace kzm
