// The VST3 module's entry points and factory, read the way a host reads them:
// the module's shared library opened directly, its factory asked for its
// information and its two classes; and the symbols the library exports into a
// host's process, read from its dynamic symbol table.

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using GetFactoryFunction = Steinberg::IPluginFactory* (*)();
using ModuleEntryFunction = bool (*) (void*);
using ModuleExitFunction = bool (*)();

juce::File findModuleLibrary()
{
    const juce::File bundle (BREVOLTA_VST3_MODULE_PATH);
    const auto libraries =
        bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    return libraries.isEmpty() ? juce::File() : libraries.getFirst();
}

/** The names of the symbols that a 64-bit little-endian ELF shared library
    defines in its dynamic symbol table: what it exports into the process that
    loads it (what `nm -D --defined-only` lists). Sets error where the file is
    not such a library. */
std::vector<std::string> exportedSymbols (const juce::File& library, std::string& error)
{
    const juce::MemoryMappedFile image (library, juce::MemoryMappedFile::readOnly);

    if (image.getData() == nullptr)
    {
        error = "cannot read " + library.getFullPathName().toStdString();
        return {};
    }

    const auto* bytes = static_cast<const char*> (image.getData());
    const auto size = image.getSize();

    // Copies a record out of the image, where it fits.
    const auto read = [&] (auto& record, size_t offset)
    {
        if (offset > size || sizeof (record) > size - offset)
            return false;

        std::memcpy (&record, bytes + offset, sizeof (record));
        return true;
    };

    Elf64_Ehdr header;

    if (!read (header, 0) || std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof (Elf64_Shdr))
    {
        error = "not a 64-bit little-endian ELF file";
        return {};
    }

    const auto sectionAt = [&] (size_t index, Elf64_Shdr& section)
    { return index < header.e_shnum && read (section, header.e_shoff + index * sizeof (Elf64_Shdr)); };

    std::vector<std::string> names;
    bool foundTable = false;

    for (size_t index = 0; index < header.e_shnum; ++index)
    {
        Elf64_Shdr symbols, strings;

        if (!sectionAt (index, symbols) || symbols.sh_type != SHT_DYNSYM)
            continue;

        if (symbols.sh_entsize != sizeof (Elf64_Sym) || !sectionAt (symbols.sh_link, strings) ||
            strings.sh_offset > size || strings.sh_size > size - strings.sh_offset)
        {
            error = "damaged dynamic symbol table";
            return {};
        }

        foundTable = true;

        for (size_t i = 1; i < symbols.sh_size / sizeof (Elf64_Sym); ++i)
        {
            Elf64_Sym symbol;

            if (!read (symbol, symbols.sh_offset + i * sizeof (Elf64_Sym)) ||
                symbol.st_name >= strings.sh_size)
            {
                error = "damaged dynamic symbol table";
                return {};
            }

            if (symbol.st_shndx == SHN_UNDEF)
                continue;

            const auto* name = bytes + strings.sh_offset + symbol.st_name;
            names.emplace_back (name, strnlen (name, strings.sh_size - symbol.st_name));
        }
    }

    if (!foundTable)
        error = "no dynamic symbol table";

    std::sort (names.begin(), names.end());
    return names;
}

/** The 32 hexadecimal digits of a class ID as it is written and compared
    (l1 l2 l3 l4). Where the SDK stores IDs in the COM layout (Windows) the
    first eight bytes are kept as little-endian numbers; elsewhere the bytes
    are in reading order. */
std::string logicalClassId (const Steinberg::TUID id)
{
#if COM_COMPATIBLE
    constexpr int order[16]{3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
#else
    constexpr int order[16]{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#endif

    std::string digits;

    for (auto index : order)
    {
        char byte[3];
        std::snprintf (byte, sizeof (byte), "%02X", (unsigned)(unsigned char)id[index]);
        digits += byte;
    }

    return digits;
}

/** Opens the module's library as a host does (ModuleEntry first, ModuleExit
    last) and holds its factory. */
class ModuleFactory : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto library = findModuleLibrary();
        ASSERT_TRUE (library.existsAsFile()) << "no module library under " << BREVOLTA_VST3_MODULE_PATH;

        handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << dlerror();

        auto moduleEntry = reinterpret_cast<ModuleEntryFunction> (dlsym (handle, "ModuleEntry"));
        ASSERT_NE (moduleEntry, nullptr);
        ASSERT_TRUE (moduleEntry (handle));
        entered = true;

        getFactory = reinterpret_cast<GetFactoryFunction> (dlsym (handle, "GetPluginFactory"));
        ASSERT_NE (getFactory, nullptr);

        factory = getFactory();
        ASSERT_NE (factory, nullptr);
    }

    void TearDown() override
    {
        if (factory != nullptr)
            factory->release();

        if (entered)
            if (auto moduleExit = reinterpret_cast<ModuleExitFunction> (dlsym (handle, "ModuleExit")))
                moduleExit();

        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    bool entered = false;
    GetFactoryFunction getFactory = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
};
} // namespace

TEST_F (ModuleFactory, CallingGetPluginFactoryAgainReturnsTheSameFactoryWithOneMoreReference)
{
    auto* again = getFactory();
    ASSERT_EQ (again, factory);

    // Each call added a reference: one more, then one less, leaves two.
    const auto countAfterAddRef = factory->addRef();
    EXPECT_EQ (factory->release(), countAfterAddRef - 1);
    EXPECT_GE (countAfterAddRef, 3u);

    again->release();
}

TEST_F (ModuleFactory, TheFactoryNamesTheVendorAndIsUnicode)
{
    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);

    EXPECT_STREQ (info.vendor, "Quorvane");
    EXPECT_EQ (info.flags, 16);
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);
    EXPECT_STRNE (info.url, "");
    EXPECT_STRNE (info.email, "");
}

TEST_F (ModuleFactory, TheFactoryOffersTheComponentAndTheControllerWithTheirIdentity)
{
    ASSERT_EQ (factory->countClasses(), 2);

    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)),
               Steinberg::kResultOk);
    ASSERT_NE (factory2, nullptr);

    struct Expected
    {
        const char* classId;
        const char* category;
    };

    const Expected expected[]{
        {"56535451564272627265766F6C746100", "Audio Module Class"},
        {"56534551564272627265766F6C746100", "Component Controller Class"},
    };

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (expected[i].category);

        Steinberg::PClassInfo info;
        ASSERT_EQ (factory->getClassInfo (i, &info), Steinberg::kResultOk);

        EXPECT_EQ (logicalClassId (info.cid), expected[i].classId);
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (info.category, expected[i].category);
        EXPECT_STREQ (info.name, "Brevolta");

        Steinberg::PClassInfo2 info2;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info2), Steinberg::kResultOk);

        EXPECT_EQ (logicalClassId (info2.cid), expected[i].classId);
        EXPECT_EQ (info2.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (info2.category, expected[i].category);
        EXPECT_STREQ (info2.name, "Brevolta");
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_STREQ (info2.subCategories, "Fx|EQ|Filter");
        EXPECT_STREQ (info2.vendor, "Quorvane");
        EXPECT_STREQ (info2.version, "1.0.2");
        EXPECT_STREQ (info2.sdkVersion, "VST 3.7.2");
    }

    factory2->release();
}

TEST_F (ModuleFactory, TheModuleExportsTheEntryPointsHostsLookFor)
{
    EXPECT_NE (dlsym (handle, "GetPluginFactory"), nullptr);
    EXPECT_NE (dlsym (handle, "ModuleEntry"), nullptr);
    EXPECT_NE (dlsym (handle, "ModuleExit"), nullptr);
}

// Anything else the module exported could bind the host's or another
// plug-in's calls to our code, or ours to theirs (the real IPP, a class of the
// same name), whichever was loaded first.
TEST (ModuleLibrary, ExportsTheVst3EntryPointsAndNothingElse)
{
    const auto library = findModuleLibrary();
    ASSERT_TRUE (library.existsAsFile()) << "no module library under " << BREVOLTA_VST3_MODULE_PATH;

    std::string error;
    const auto symbols = exportedSymbols (library, error);
    ASSERT_EQ (error, "");

    const std::vector<std::string> entryPoints{"GetPluginFactory", "ModuleEntry", "ModuleExit"};
    std::string unexpected;

    for (const auto& symbol : symbols)
        if (std::find (entryPoints.begin(), entryPoints.end(), symbol) == entryPoints.end())
            unexpected += "\n  " + symbol;

    EXPECT_EQ (unexpected, "") << symbols.size() << " exported symbols";
    EXPECT_EQ (symbols, entryPoints);
}
