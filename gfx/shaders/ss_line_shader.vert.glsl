#version 330 core

// x, y in window pixels, z the depth in normalised device coordinates.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;

uniform vec2 uScreenDimension = vec2(1280.0, 800.0);

out vec4 vColor;

void main() {
    gl_Position = vec4(aPosition.xy / uScreenDimension * 2.0 - 1.0, aPosition.z, 1.0);
    vColor = aColor;
}
