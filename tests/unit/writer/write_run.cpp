/*
 * Drives the writer over whole contents the way a run does, inside a temporary cleanup: each
 * file's path is resolved through one batch, a batch already holding that real path is finished
 * first, leftovers are swept, and the content is prepared amid the batch's view of its directory
 * and added. The batch is finished at the end, and what was printed is returned followed by "ok"
 * or the first error.
 */
#include "write_run.hpp"

#include "support/process.hpp"
#include "writer/temporary_names.hpp"
#include "writer/write_batch.hpp"

namespace qelm::support {
namespace {

Result<void> add_content(const NewContent& content, WriteBatch& batch) {
    std::string shown = content.file.string();
    std::optional<std::filesystem::path> real = batch.real_path_of(content.file);
    if (!real) return fail("Failed to read " + shown);
    // A file already held (the same file given twice, or through a link) first has the batch
    // finished, so the earlier replacement is published before the next is prepared over it.
    if (batch.holds(*real))
        if (auto done = batch.finish(); !done) return done;
    batch.sweep_leftovers_of(*real);
    auto pending = prepare_resolved_replacement(
        *real, [&](ContentSink& sink) { sink.put(content.text); }, batch.surroundings_of(*real));
    if (!pending) return fail("Failed to write " + shown + ": " + pending.error());
    return batch.add(std::move(*pending), FileStamp{}, shown, "  Updated " + shown + "\n");
}

}  // namespace

std::string write_run(const std::vector<NewContent>& contents) {
    std::string outcome;
    std::string printed = capture_output([&] {
                              TemporaryCleanup cleanup;
                              WriteBatch batch;
                              Result<void> result;
                              for (const NewContent& content : contents)
                                  if (result) result = add_content(content, batch);
                              // A finish error is kept only when nothing failed earlier, so the
                              // first error is the one reported.
                              if (auto done = batch.finish(); !done && result) result = done;
                              outcome = result ? "ok" : result.error();
                          }).out;
    return printed + outcome;
}

}  // namespace qelm::support
