# The report road, the command queue and the datagram form, without sockets.
add_executable(receivers_road_tests
  road_test.cpp
  line_framer_test.cpp
  receiver_link_test.cpp
  commands_test.cpp
  udp_datagram_test.cpp
  server_settings_test.cpp
  sender_gate_test.cpp
  operator_files_test.cpp
  fair_share_test.cpp
)
target_link_libraries(receivers_road_tests PRIVATE dravnik_receivers dravnik_test_support GTest::gtest_main)
dravnik_add_test(receivers_road_tests)

# The TCP and UDP servers and the server group on real loopback sockets.
add_executable(receivers_network_tests
  tcp_receiver_test.cpp
  udp_receiver_test.cpp
  server_group_test.cpp
  dc09/receiver_test.cpp
)
target_link_libraries(receivers_network_tests PRIVATE
  dravnik_receivers dravnik_test_support dravnik_qt_test_main Qt6::Test)
dravnik_add_test(receivers_network_tests)
