#include "world/text_field.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace kadrune {
namespace {

// field_holds must agree with field_text(field) == text on every field a
// record can hold, whatever lies behind the NUL.
TEST(TextField, FieldHoldsAgreesWithTheFieldsText) {
  using namespace std::string_view_literals;
  const std::string_view fields[] = {
      "LAMP\0LIGHTER\0\0\0"sv,  // an earlier, longer name behind the NUL
      "LAMPLIGHTERSXYZ"sv,      // fifteen characters and no NUL
      "\0AMP\0\0\0\0\0\0\0\0\0\0\0"sv,
      "LEVER27\0\0\0\0\0\0\0\0"sv,
  };
  const std::string_view texts[] = {
      ""sv,
      "LAMP"sv,
      "LAMPX"sv,
      "LAMQ"sv,
      "LAMP\0LIGHTER"sv,
      "LEVER27"sv,
      "LEVER17"sv,
      "LEVER2"sv,
      "LEVER270"sv,
      "LAMPLIGHTERSXYZ"sv,
      "LAMPLIGHTERSXY"sv,
      "LAMPLIGHTERSXYZW"sv,
      "\0AMP"sv,
      "AMP"sv,
  };
  for (std::string_view bytes : fields) {
    std::array<char, 15> field{};
    ASSERT_EQ(bytes.size(), field.size());
    std::copy(bytes.begin(), bytes.end(), field.begin());
    for (std::string_view text : texts) {
      EXPECT_EQ(field_holds(field, text), field_text(field) == text)
          << "field " << std::string(bytes) << ", text " << std::string(text);
    }
  }
}

}  // namespace
}  // namespace kadrune
