namespace marbletray {
} // namespace marbletray
