// libFuzzer target: random bytes into the object reader, the dump and the XML
// conversion. Any vq::Exception is a correct refusal; a crash, a hang, an
// escaped foreign exception or a sanitizer report is a finding.
#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "netobjects.h"
#include "refs/streams/netdump.h"
#include "refs/streams/netreader.h"
#include "refs/streams/xmlform.h"
#include "rtl/sysutils.h"

using namespace vq;
using namespace vq::test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    RegisterClasses({TBarList::StaticClass(), TOrderList::StaticClass(), TStyled::StaticClass(), TBar::StaticClass(),
                     TFoo::StaticClass()});
    return true;
  }();
  (void)registered;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto attempt = [](auto&& f) {
    try {
      f();
    } catch (const Exception&) {
    }
  };
  attempt([&] {
    TOrderList orders;
    orders.CreateItem(1);
    NetStringToObject(orders, bytes);
  });
  attempt([&] {
    TBarList bars;
    bars.Add(1, 1);
    bars.Add(2, 2);
    NetStringToObject(bars, bytes);
  });
  attempt([&] {
    TStyled styled;
    NetStringToObject(styled, bytes);
  });
  attempt([&] {
    TBar bar;
    NetStringToObject(bar, bytes);
  });
  attempt([&] {
    TStringStream s(bytes);
    CreateObjectFromNetStream(TPersistent::StaticClass(), nullptr, s);
  });
  attempt([&] { NetStreamToText(bytes.data(), bytes.size()); });
  for (TXmlStreamKind kind :
       {TXmlStreamKind::PropertyList, TXmlStreamKind::Collection, TXmlStreamKind::ComponentTree}) {
    attempt([&] {
      pugi::xml_document doc;
      pugi::xml_node root = doc.append_child("Object");
      PlainStreamToXML(bytes.data(), bytes.size(), kind, root);
    });
  }
  return 0;
}
