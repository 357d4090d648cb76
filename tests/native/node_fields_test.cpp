// The fields of a mapped node by name: each name finds its field, and each
// field counts as the edit's diff reads it.
#include "editing/node_fields.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(NodeFields, EachNameFindsItsFieldAndNoOtherNameDoes) {
  for (std::size_t field = 0; field < kNodeFieldCount; ++field)
    EXPECT_EQ(node_field_named(kNodeFieldNames[field]), static_cast<NodeField>(field));
  EXPECT_EQ(node_field_named("Start"), std::nullopt);
  EXPECT_EQ(node_field_named(""), std::nullopt);
}

TEST(NodeFields, FieldsCountNodesFromOneAndBytesFromZero) {
  // Nodes: 0 the root mapping, 1 key a, 2 the flow sequence, 3 x, 4 y (&k),
  // 5 key b, 6 the alias *k; then the second document's root.
  const std::string text = "a: [x, &k y]\nb: *k\n--- !t z\n";
  SourceMap map;
  std::string error;
  ASSERT_TRUE(build_source_map(text, true, map, error)) << error;
  struct Case {
    std::size_t node;
    NodeField field;
    std::int64_t value;
  };
  const Case cases[] = {
      {0, NodeField::Kind, static_cast<std::int64_t>(MappedKind::Mapping)},
      {2, NodeField::Style, static_cast<std::int64_t>(MappedStyle::Flow)},
      {0, NodeField::Parent, 0},
      {3, NodeField::Parent, 3},
      {0, NodeField::Last, 7},
      {2, NodeField::Last, 5},
      {2, NodeField::Start, 3},
      {2, NodeField::End, 12},
      {4, NodeField::Column, 7},
      {4, NodeField::Anchor, 1},
      {4, NodeField::Alias, 0},
      {6, NodeField::Anchor, 0},
      {6, NodeField::Alias, 1},
      {6, NodeField::Document, 1},
      {7, NodeField::Document, 2},
      {7, NodeField::Tagged, 1},
      {3, NodeField::Tagged, 0},
  };
  ASSERT_EQ(map.nodes.size(), 8u);
  for (const Case& test : cases)
    EXPECT_EQ(node_field(map, text, test.node, test.field), test.value)
        << "node " << test.node << " " << kNodeFieldNames[static_cast<std::size_t>(test.field)];
}

}  // namespace
}  // namespace quorvel
