// Every header of the writer compiles in one source with the table of
// common/published.hpp: no two of them give one name two meanings (a writer
// enum once shared its name with that table).
#include <gtest/gtest.h>

#include "common/published.hpp"
#include "writer/content_sink.hpp"
#include "writer/directory_names.hpp"
#include "writer/in_place.hpp"
#include "writer/new_file.hpp"
#include "writer/new_name.hpp"
#include "writer/read_record.hpp"
#include "writer/real_path.hpp"
#include "writer/temporary_names.hpp"
#include "writer/text_file.hpp"
#include "writer/write_batch.hpp"

namespace qelm {
namespace {

TEST(Headers, TheWriterAndThePublishedTableCompileTogether) {
    int item = 0;
    Published<int, 1> table;
    EXPECT_EQ(table.publish(&item), 0);
    table.withdraw(0);
    EXPECT_NE(PublishOutcome::Placed, PublishOutcome::TargetChanged);
}

}  // namespace
}  // namespace qelm
