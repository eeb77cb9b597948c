#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "train_fields.h"

namespace tarvelo::net {

// On a copy of the reader that the compiler can keep in registers.
void read_train_position(Reader& r, TrainPosition& position) {
  Reader in = r;
  transfer(in, position);
  r = in;
}

void read_train_pos(Reader& r, TrainPositionMessage& message) {
  Reader in = r;
  transfer(in, message);
  r = in;
}

std::optional<TrainPositionMessage> decode_train_pos(ByteView body) {
  return decode_exact<TrainPositionMessage>(body, read_train_pos);
}

Bytes encode_train_pos(std::uint32_t train, const TrainPosition& p) {
  Writer w(25 + detail::kCarPosPackage * p.cars.size());
  transfer_train_pos(w, train, p);
  return w.take();
}

}  // namespace tarvelo::net
