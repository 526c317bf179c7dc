#pragma once
// Shared pieces of the picture renderers: the vertex shader text and the projection matrix.

class MovieGLRender {
public:
    static const char *vertexShaderString();
    // The column-major orthographic projection of the box into `mout` (16 floats).
    static void mat4f_LoadOrthoWithLeft(float left, float right, float bottom, float top, float near, float far,
                                        float *mout);
};
