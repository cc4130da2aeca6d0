/*
 * Supplies the content tests with the JSON sources from the source tree and compiles catalogues to
 * binary in memory, so a test can edit a source before loading it.
 */
#include "ContentFixtures.h"

#include <flatbuffers/idl.h>
#include <flatbuffers/util.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace vexor::content::testing {

// The environment variable wins over the path fixed at build time, which lets the tests run where
// the sources have moved.
std::filesystem::path SourceDir() {
    const char* dir = std::getenv("VEXOR_SOURCE_DIR");
    return dir != nullptr ? std::filesystem::path(dir)
                          : std::filesystem::path(VEXOR_TEST_SOURCE_DIR);
}

nlohmann::json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    EXPECT_TRUE(in) << file;
    return nlohmann::json::parse(in);
}

nlohmann::json ShippedMapJson() {
    return ReadJson(SourceDir() / "data" / "station.json");
}

nlohmann::json ShippedCatalogueJson(std::string_view catalogue) {
    return ReadJson(SourceDir() / "data" / "config" / (std::string(catalogue) + ".json"));
}

std::vector<std::uint8_t> CompileCatalogue(const nlohmann::json& source,
                                           std::string_view catalogue) {
    std::string schema;
    auto schemaFile = (SourceDir() / "schema" / "config.fbs").string();
    EXPECT_TRUE(flatbuffers::LoadFile(schemaFile.c_str(), false, &schema));
    // The order matters: the schema defines the types, the root type picks the catalogue, and only
    // then can the JSON be parsed into the builder.
    flatbuffers::Parser parser;
    EXPECT_TRUE(parser.Parse(schema.c_str())) << parser.error_;
    EXPECT_TRUE(parser.SetRootType(("Vexor.Config." + std::string(catalogue)).c_str()));
    std::string text = source.dump();
    EXPECT_TRUE(parser.Parse(text.c_str())) << parser.error_;
    const uint8_t* data = parser.builder_.GetBufferPointer();
    // The bytes are copied because the buffer belongs to the parser, which ends with this
    // function.
    return {data, data + parser.builder_.GetSize()};
}

}  // namespace vexor::content::testing
