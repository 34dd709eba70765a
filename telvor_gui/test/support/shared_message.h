#pragma once
// A message of a test, held by a shared pointer as the frames of a bag hold
// theirs (views that show a message's texts keep it through that pointer).

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

namespace telvor_test {

template <class Message>
boost::shared_ptr<const Message> shared(const Message& message) {
  return boost::make_shared<const Message>(message);
}

}  // namespace telvor_test
