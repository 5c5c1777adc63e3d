// The COM subset: class registry and creation, BSTRs, the ANSI conversion
// and VARIANT copy/clear.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/com.h"

namespace {

constexpr CLSID CLSID_TEST = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr IID IID_TEST = {0xAABBCCDD, 0x1122, 0x3344, {8, 7, 6, 5, 4, 3, 2, 1}};

// Counts its references; deletes itself at the last Release.
class Counted final : public IUnknown {
public:
    explicit Counted(int* alive) : alive_(alive) { ++*alive_; }
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    ~Counted() { --*alive_; }

private:
    int* alive_;
    ULONG refs_ = 1;
};

class Com : public ::testing::Test {
protected:
    void TearDown() override { platform::com::unregisterClass(CLSID_TEST); }
};

TEST_F(Com, CreatesRegisteredInProcessClassesOnly) {
    void* object = &object;
    EXPECT_EQ(CoCreateInstance(CLSID_TEST, nullptr, CLSCTX_INPROC_SERVER, IID_TEST, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);

    int alive = 0;
    IID asked{};
    platform::com::registerClass(CLSID_TEST, [&](REFIID iid, void** out) {
        asked = iid;
        *out = static_cast<IUnknown*>(new Counted(&alive));
        return S_OK;
    });
    EXPECT_EQ(CoCreateInstance(CLSID_TEST, nullptr, 3, IID_TEST, &object), S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(asked, IID_TEST);
    EXPECT_EQ(alive, 1);
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(alive, 0);

    const DWORD LOCAL_SERVER = 0x4;
    EXPECT_EQ(CoCreateInstance(CLSID_TEST, nullptr, LOCAL_SERVER, IID_TEST, &object), REGDB_E_CLASSNOTREG);
    Counted outer(&alive);
    EXPECT_EQ(CoCreateInstance(CLSID_TEST, &outer, 3, IID_TEST, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(CLSID_TEST, nullptr, 3, IID_TEST, nullptr), E_POINTER);
    EXPECT_EQ(alive, 1) << "only the outer object; nothing was created";

    // A failing factory leaves no object behind; a new registration replaces it.
    platform::com::registerClass(CLSID_TEST, [](REFIID, void** out) {
        *out = reinterpret_cast<void*>(1);
        return E_NOINTERFACE;
    });
    EXPECT_EQ(CoCreateInstance(CLSID_TEST, nullptr, 3, IID_TEST, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    platform::com::unregisterClass(CLSID_TEST);
    EXPECT_EQ(CoCreateInstance(CLSID_TEST, nullptr, 3, IID_TEST, &object), REGDB_E_CLASSNOTREG);
}

TEST_F(Com, BstrCarriesItsLengthAndAZero) {
    const char16_t text[] = u"ab\0cd";
    BSTR s = SysAllocStringLen(text, 5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 5u) << "an embedded zero is part of the string";
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<uint8_t*>(s) - 4, 4);
    EXPECT_EQ(bytes, 10u);
    EXPECT_EQ(s[5], 0);
    SysFreeString(s);

    s = SysAllocString(u"camera");
    EXPECT_EQ(std::u16string(s, SysStringLen(s)), u"camera");
    SysFreeString(s);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST_F(Com, AnsiConvertsAsWindows1252) {
    const char ansi[] = "A\x80\x81\x9F\xE9";
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0), 6);
    OLECHAR wide[6] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 6), 6);
    EXPECT_EQ(std::u16string(wide, 6), std::u16string(u"A\u20AC\u0081\u0178\u00E9", 6));

    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 5), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(MultiByteToWideChar(65001, 0, ansi, -1, wide, 6), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, ansi, 2, wide, 6), 2) << "an explicit length converts no zero";
}

TEST_F(Com, VariantCopyOwnsWhatItCopies) {
    VARIANT text, copy;
    VariantInit(&text);
    VariantInit(&copy);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"overlay");
    ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_EQ(std::u16string(copy.bstrVal), u"overlay");
    EXPECT_EQ(VariantClear(&text), S_OK);
    EXPECT_EQ(text.vt, VT_EMPTY);
    EXPECT_EQ(std::u16string(copy.bstrVal), u"overlay") << "the copy outlives its source";

    int alive = 0;
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_UNKNOWN;
    object.punkVal = new Counted(&alive);
    ASSERT_EQ(VariantCopy(&copy, &object), S_OK) << "the old string of the destination is freed first";
    EXPECT_EQ(VariantClear(&object), S_OK);
    EXPECT_EQ(alive, 1) << "the copy holds its own reference";
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(alive, 0);

    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_UI1;
    EXPECT_EQ(VariantCopy(&copy, &array), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantCopy(nullptr, &text), E_INVALIDARG);
}

}  // namespace
