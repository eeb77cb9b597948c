#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "train_fields.h"

namespace tarvelo::net {

// On a copy of the reader that the compiler can keep in registers: through the caller's, every
// field's position would go to memory and back.
void read_train_car(Reader& r, TrainCar& car) {
  Reader in = r;
  if (in.ok()) transfer(in, car);
  r = in;
}

void read_train_record(Reader& r, TrainRecord& train) {
  Reader in = r;
  transfer(in, train);
  r = in;
}

std::optional<TrainRecord> decode_train_add(ByteView body) {
  return decode_exact<TrainRecord>(body, read_train_record);
}

void encode_train_add(Writer& w, const TrainRecord& train) {
  w.nested(tag::kTrainAdd, [&](Writer& body) { transfer(body, train); });
}

Bytes encode_train_add_body(const TrainRecord& train) { return encode_record(train); }

}  // namespace tarvelo::net
