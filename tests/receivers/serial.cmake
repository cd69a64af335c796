# The serial input and the retransmitter on real pseudo-terminal pairs (socat).
add_executable(serial_tests
  ${CMAKE_CURRENT_LIST_DIR}/serial_port_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_receiver_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_retransmit_test.cpp
)
target_link_libraries(serial_tests PRIVATE
  dravnik_receivers dravnik_retransmit dravnik_test_support dravnik_qt_test_main Qt6::Test Qt6::Network)
dravnik_add_test(serial_tests)
